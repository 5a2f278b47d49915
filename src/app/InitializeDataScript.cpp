/*
 * Defines the shared pointer, null until a component's Awake sets it.
 */
#include "app/InitializeDataScript.h"

InitializeDataScript* InitializeDataScript::instance = nullptr;
