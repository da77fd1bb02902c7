/*
 * Reads the arguments after the program name into a TCommandLine and stops at the first error.
 */
#include "support/CommandLine.h"

TCommandLine TCommandLine::Parse(const QStringList& arguments) {
    TCommandLine cl;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // Takes the next argument as the option's value and skips past it; at the end of the list
        // it sets an error instead.
        auto value = [&](QString& target) {
            if (i + 1 >= arguments.size()) {
                cl.Error = QStringLiteral("Missing value after %1").arg(a);
                return;
            }
            target = arguments.at(++i);
        };
        if (a == QLatin1String("--settings")) {
            value(cl.SettingsFile);
        } else if (a == QLatin1String("--outputs")) {
            value(cl.OutputsFile);
        } else if (a == QLatin1String("--convert")) {
            cl.Convert = true;
            value(cl.ConvertIn);
            // The second value is read only if the first one was, so --convert a reports just
            // "Missing value after --convert".
            if (cl.Error.isEmpty()) value(cl.ConvertOut);
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            cl.Help = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            cl.Error = QStringLiteral("Unknown option %1").arg(a);
        } else if (cl.Script.isEmpty()) {
            cl.Script = a;
        } else {
            cl.Error = QStringLiteral("Only one script file can be given");
        }
        if (!cl.Error.isEmpty()) break;
    }
    return cl;
}

QString TCommandLine::Usage() {
    return QStringLiteral("Usage:\n"
                          "  lumivanta-captioning [--settings FILE] [--outputs FILE.otp] [SCRIPT]\n"
                          "  lumivanta-captioning [--settings FILE] --convert IN OUT\n");
}
