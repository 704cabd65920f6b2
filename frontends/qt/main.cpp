/*
 * Hands the command line to RunQelvo and returns its result.
 */
#include "frontends/qt/app.h"

int main(int argc, char** argv) { return qelvo_qt::RunQelvo(argc, argv); }
