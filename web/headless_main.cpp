// The headless game under node: the same program as `bendshot --headless`, without a window.

#include "driver/BendshotMain.h"

int main(int argc, char** argv) { return BendshotMain(argc, argv); }
