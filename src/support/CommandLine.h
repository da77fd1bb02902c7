#pragma once
// The program's command line:
//   lumivanta-captioning [--settings FILE] [--outputs FILE.otp] [SCRIPT]
//   lumivanta-captioning [--settings FILE] --convert IN OUT
// Later features add their options here, so there is one parser.

#include <QString>
#include <QStringList>

struct TCommandLine {
    QString SettingsFile; // --settings: INI file to use instead of the user's settings
    QString OutputsFile;  // --outputs: output configuration to load and build at start-up
    QString ConvertIn;    // --convert IN OUT: headless conversion, no window
    QString ConvertOut;
    QString Script;       // the script to open at start-up
    bool Convert = false;
    bool Help = false;
    QString Error; // not empty when the command line could not be understood

    static TCommandLine Parse(const QStringList& arguments); // arguments[0] is the program
    static QString Usage();
};
