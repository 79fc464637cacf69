#pragma once
// The service console of the communication window Form1: one button per
// probe command (Command6(0) to Command6(16)) and the bootloader, reset,
// clear and minimise buttons. Questions and input boxes go through the
// Frontend (askYesNo, askText); what the commands send and receive lands in
// the console log box through ProbeCommand.

#include <QString>

namespace kestrel {

class LiveCycle;
class ProbeLink;

class ServiceConsole {
public:
    static constexpr int kCommandCount = 17;

    ServiceConsole(ProbeLink& link, LiveCycle& cycle);
    ProbeLink& Link() { return link_; }

    // Caption of Command6(index): the command code ("C", "NI", ...); empty
    // outside 0..16.
    static QString CommandCaption(int index);
    // The buttons that change or erase data in the probe (2, 3, 4, 7, 9, 11,
    // 13, 15, 16): disabled until a login with a fixed service password.
    static bool CommandNeedsServiceLogin(int index);

    // A press of Command6(index): empties the log box, then acts. Confirmed
    // commands are sent only on Yes; numbers typed into input boxes are sent
    // as they are (Cancel or text without a number gives 0).
    void PressCommand(int index);

    void ClearText();   // "C&lear text" (Command5)
    void BootLoader();  // "BootLoader" (Command8): sends B
    void Reset();       // "Reset" (Command9): sends R
    void Mini();        // "&Mini" (Command3): starts Timer1, minimises the console

private:
    using Action = void (ServiceConsole::*)();
    struct CommandButton {
        const char* caption;
        bool needsServiceLogin;
        Action action;
    };
    static const CommandButton* Button(int index);

    void Send(const char* code);
    void SendIfConfirmed(const char* question, const char* title, const char* code);
    float AskNumber(const QString& prompt, const QString& title);

    void IdentityC();
    void LiveDataD();
    void InitialiseMeasurementNI();
    void DeleteSpectraNS();
    void InitialiseAllNV();
    void ReadSpectrumS();
    void ReadServiceParametersW();
    void OpenServiceParametersW();
    void ReadUserParametersU();
    void OpenMeasurementParametersU();
    void ReadClockT();
    void WriteClockT();
    void ReadSerialV();
    void WriteSerialV();
    void ReadRecordZ();
    void DeleteRecordsNZ();
    void DeleteAllNT();

    void AppendSpectrumData();

    ProbeLink& link_;
    LiveCycle& cycle_;
};

}  // namespace kestrel
