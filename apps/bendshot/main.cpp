#include "BendshotMain.h"

int main(int argc, char** argv) { return BendshotMain(argc, argv); }
