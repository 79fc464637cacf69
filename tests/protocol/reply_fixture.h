#pragma once
// Lays replies out as the link hands them to the parsers: ReplyText and
// ReplyBytes (positions from 1), with "@" at position 1 and data fields put
// at the positions the reply layouts name.

#include "protocol/command_table.h"
#include "protocol/reply_parsers.h"
#include "shell/application_state.h"
#include "support/qt_printers.h"
#include "support/recording_frontend.h"

#include <gtest/gtest.h>

namespace kestrel::test {

inline QByteArray Be(qint64 value, int byteCount)
{
    QByteArray bytes;
    for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
    return bytes;
}

class ReplyTest : public ::testing::Test {
protected:
    void useProbe(int32_t baud, const char* deviceCode = "", const char* version = "A01")
    {
        state.BaudRate = baud;
        state.DeviceCode = QString::fromLatin1(deviceCode);
        state.FirmwareVersion = QString::fromLatin1(version);
    }

    // An empty reply of the size the command table expects (decoded at 19200).
    void startReply(const QString& code)
    {
        const int32_t raw = PrepareCommand(code, state).expectedReplyLength;
        reply = QByteArray(state.BaudRate == 19200 ? raw - 1 : raw, '\0');
        reply[0] = '@';
    }

    void put(int position, const QByteArray& bytes) { reply.replace(position - 1, bytes.size(), bytes); }

    void parse(const QString& code)
    {
        state.ReplyText = reply;
        state.ReplyBytes.fill(0);
        for (int i = 0; i < reply.size() && i + 1 < state.ReplyBytes.size(); ++i)
            state.ReplyBytes[i + 1] = uint8_t(reply[i]);
        state.CommandOk = 1;
        frontend.console.clear();
        ParseReply(code, state, frontend);
    }

    QStringList consoleLines() const { return frontend.console.split(QStringLiteral("\r\n")); }

    ApplicationState state;
    RecordingFrontend frontend;
    QByteArray reply;
};

}  // namespace kestrel::test
