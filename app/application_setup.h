#pragma once

class QApplication;
class QCoreApplication;
class QIcon;

namespace tarvik {

// What the application needs before its first window: the fonts the window's layout is measured
// in, the user's locale as Qt's widgets take it, and the Serbian texts of Qt's own dialogs.
// main() and the shell tests both call it.
void prepareApplication(QApplication& app);

// Serbian texts for Qt's dialogs, buttons and command-line help (Qt ships none); built in.
void installQtTranslations(QCoreApplication& app);

// The program's icon: the desktop theme's where the theme has it, else the one built into the
// program, so it is found wherever the program is installed.
QIcon applicationIcon();

// The family that stands in for the window's Arial and MS Sans Serif when they are missing: it
// has Arial's metrics, so every caption and cell keeps the width the layout gives it.
inline constexpr const char* MetricCompatibleSans = "Liberation Sans";

}  // namespace tarvik
