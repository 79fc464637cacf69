#pragma once
// The program's pictures, drawn at run time so that they stay sharp at any
// size and need no image plug-in.

#include <QIcon>
#include <QPixmap>

namespace kestrel {

enum class Picture {
    Logo,
    LinkBusy,       // Image3(0)
    LinkIdle,       // Image3(1)
    HvSwitch,       // Image3(2)
    Upgrade,        // Image3(3)
    ReadProbe,
    DeleteProbe,
    ExitProgram,
    Ok,
    Cancel,
    LockClosed,
    LockOpen,
    ServiceParameters,
    InitialiseMeasurement,
    ShowPassword,
    ShowSpectra,
    CurrentSpectrum,
    NextSpectrum,
    PreviousSpectrum,
    ReadParameters,
    WriteParameters,
};

QPixmap DrawPicture(Picture picture, int size);
QIcon PictureIcon(Picture picture);

// The flag of language 0 Czech, 1 English, 2 German, 3 Italian.
QPixmap LanguageFlag(int language, const QSize& size);

}  // namespace kestrel
