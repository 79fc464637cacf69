#include "cli_frontend.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace kestrel::cli {

namespace {
QString PlainLines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
}  // namespace

bool StdinIsTerminal()
{
    return isatty(STDIN_FILENO) != 0;
}

void CliFrontend::appendConsole(const QString& text)
{
    console_ += text;
    if (verbose_) {
        std::fputs(PlainLines(text).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
}

void CliFrontend::clearConsole()
{
    console_.clear();
    if (verbose_)
        std::fputs("\n", stderr);
}

void CliFrontend::showMessage(const QString& text, MessageIcon, const QString&)
{
    std::fprintf(stderr, "kestrelgauge-cli: %s\n", PlainLines(text).trimmed().toLocal8Bit().constData());
}

bool CliFrontend::askYesNo(const QString& text, const QString&)
{
    if (assumeYes_)
        return true;
    if (!StdinIsTerminal())
        return false;
    std::fprintf(stderr, "%s [y/N] ", PlainLines(text).trimmed().toLocal8Bit().constData());
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

void CliFrontend::processEvents()
{
    QCoreApplication::processEvents();
}

}  // namespace kestrel::cli
