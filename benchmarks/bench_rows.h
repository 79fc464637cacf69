#pragma once
// The one output format of the benchmarks: each figure is a line
//   ROW <tab> figure <tab> value <tab> target <tab> ratio to the physical limit
// that ./bench gathers from every benchmark into one table. A figure without
// a target, or without a physical limit to compare with, shows "—" there.

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace kestrel::bench {

inline const std::string kNone = "—";

__attribute__((format(printf, 1, 2))) inline std::string Format(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

inline void PrintRow(const std::string& figure, const std::string& value, const std::string& target = kNone,
                     const std::string& ratio = kNone)
{
    std::printf("ROW\t%s\t%s\t%s\t%s\n", figure.c_str(), value.c_str(), target.c_str(), ratio.c_str());
    std::fflush(stdout);
}

// A measurement that did not come off: the row stays in the table, marked.
inline std::string Failed()
{
    return "failed";
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Benchmarks of the windows draw offscreen unless QT_QPA_PLATFORM asks for
// a display; call before the application object is made.
inline void OffscreenUnlessAsked()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The process's resident memory now, from /proc; -1 where it cannot be read.
inline qint64 ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

}  // namespace kestrel::bench
