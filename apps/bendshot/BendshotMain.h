#pragma once
// The whole `bendshot` program behind main(), so tests run it with any arguments.
int BendshotMain(int argc, const char* const* argv);
