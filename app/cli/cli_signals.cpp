/*
 * Turns SIGINT, SIGTERM and SIGHUP into a stop request while a StopRequests object is alive, and
 * into the default end of the program otherwise. The handler sets gStop, which loops poll through
 * Flag(), and writes one byte into a non-blocking self-pipe; a QSocketNotifier drains the pipe's
 * read end on the event loop and then emits raised(). A second signal, or one with no holder,
 * first restores the terminal mode EchoOff saved in gTerminal when echo is off.
 */
#include "cli_signals.h"

#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kestrel::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

int gPipe[2] = {-1, -1};
// Lock-free atomics: the handler may run on any thread while another reads them.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> gHeld{0};
std::atomic<int> gStop{0};
std::atomic<int> gEchoOff{0};
termios gTerminal;

void EndAsTheSignalWould(int signal)
{
    if (gEchoOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &gTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Only async-signal-safe calls in here, and errno as the interrupted code left it.
void OnStopSignal(int signal)
{
    // gStop already being set means this is the second signal, which ends the program.
    if (!gHeld || gStop) {
        EndAsTheSignalWould(signal);
        return;
    }
    const int savedErrno = errno;
    gStop = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

void InstallSignalHandling()
{
    // Runs once: a pipe already made, or pipe2 failing, leaves the handlers as they were.
    if (gPipe[0] >= 0 || ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    for (const int signal : kStopSignals) {
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

StopRequests::StopRequests()
{
    // Clearing gStop keeps a stop left by an earlier holder from stopping this one; without the
    // pipe there is no notifier, only the flag.
    gStop = 0;
    gHeld = 1;
    if (gPipe[0] < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        while (::read(gPipe[0], &byte, 1) > 0) {
        }
        emit raised();
    });
}

StopRequests::~StopRequests()
{
    gHeld = 0;
}

std::atomic<int>* StopRequests::Flag()
{
    return &gStop;
}

EchoOff::EchoOff()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &gTerminal) != 0)
        return;
    termios quiet = gTerminal;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    gEchoOff = 1;
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
    if (!active_)
        gEchoOff = 0;
}

EchoOff::~EchoOff()
{
    if (!active_)
        return;
    tcsetattr(STDIN_FILENO, TCSANOW, &gTerminal);
    gEchoOff = 0;
}

}  // namespace kestrel::cli
