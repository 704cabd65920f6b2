// Process entry of the Qt program, in parts that tests can call one by one.
#pragma once
#include <QCoreApplication>
#include <QTranslator>

#include <string>

namespace qelvo_qt {

// The arguments after the program's name joined by blanks: the command-line
// text that process entry takes its path from. Bytes that are not UTF-8 are
// kept as the name codec keeps them.
// first: the index of the first argument of the path (2 after "--").
std::u16string CommandLineText(int argc, char** argv, int first = 1);

// The command-line text that a later start hands over: a relative path made
// whole from that start's working folder, anything else as it is.
std::u16string WholePathText(const std::u16string& commandLine);

// A later start's request, on the GUI thread: the window comes to the front
// and loads that start's path (after the question about unsaved edits).
void TakeLaterStart(const std::u16string& commandLine);

// Qt's own texts (the folder picker's buttons and columns) in Japanese when
// the program's texts are Japanese; otherwise Qt's own English. Returns the
// installed translator (owned by app), or null when none was installed.
QTranslator* InstallJapaneseTranslator(QCoreApplication& app);

// The whole program: options, single instance, window, command line, event
// loop. Returns 0, or 2 after an unknown option.
int RunQelvo(int argc, char** argv);

}  // namespace qelvo_qt
