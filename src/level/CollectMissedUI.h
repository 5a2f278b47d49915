#pragma once
// The key offer after a win without a key: a balloon for a rewarded advertisement.

#include "level/MessageUI.h"

class CollectMissedUI : public MessageUI {};
