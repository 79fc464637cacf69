#pragma once
// What every reply parser works with: the state, the front end and a walker
// whose failures clear CommandOk and go to the console as they happen.

#include "protocol/probe_reply.h"
#include "protocol/reply_fields.h"

namespace kestrel {

struct ApplicationState;
class Frontend;

class ParseContext {
public:
    ParseContext(ApplicationState& state, Frontend& frontend);

    bool highSpeed() const;
    int base() const;  // first data position at the current speed

    // CR LF + text, for each text.
    void lines(const QStringList& texts);
    // The parameter-block style: an empty line, then each text ending in CR LF.
    void blockLines(const QStringList& texts);
    // CR LF + the whole reply, one character per byte.
    void replyLine();

    ApplicationState& state;
    Frontend& frontend;
    ReplyWalker walker;
    ReplyItems items;  // the records or spectra parsed
};

void ParseCode(ParseContext& context);          // C
void ParseSerial(ParseContext& context);        // V
void ParseLiveData(ParseContext& context);      // D
void ParseClock(ParseContext& context);         // T
void ParseRecords(ParseContext& context);       // Z
void ParseSpectra(ParseContext& context);       // S
void ParseServiceBlock(ParseContext& context);  // W
void ParseUserBlock(ParseContext& context);     // U

}  // namespace kestrel
