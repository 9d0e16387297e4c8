// The crash-report mode: a fresh process of the program shows what a crashed one asks.
#include "engine/error/CrashReportMode.h"

#include "engine/error/CrashFilter.h"
#include "engine/error/CrashReporter.h"
#include "engine/error/ErrorLog.h"
#include "win32/Debug.h"
#include "win32/DisplayCaps.h"
#include "win32/Dialog.h"
#include "win32/User.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A descriptor number as the parent wrote it, or -1.
int ParseDescriptor(const char* text)
{
    if (!text || !*text)
        return -1;
    long value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9' || value > 1000000)
            return -1;
        value = value * 10 + (*c - '0');
    }
    return ::fcntl(static_cast<int>(value), F_GETFD) < 0 ? -1 : static_cast<int>(value);
}

// The request to its end (the parent closes its end once it is written), at most
// `limit` bytes.
std::string ReadRequest(int fd, std::size_t limit)
{
    std::string request;
    char chunk[4096];
    while (request.size() < limit) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        request.append(chunk, static_cast<std::size_t>(n));
    }
    if (request.size() > limit)
        request.resize(limit);
    return request;
}

int ShowDialog(const std::string& message)
{
    std::unique_ptr<CErrorLog> own;
    CErrorLog* log = g_pErrorLog;
    if (!log) {
        own = std::make_unique<CErrorLog>();
        log = own.get();
    }
    return log->ShowCrashDialog(qex::CErrorData(message.c_str()));
}

// "style\0caption\0text": the message box's three fields.
int ShowMessage(const std::string& fields)
{
    const std::size_t afterStyle = fields.find('\0');
    const std::size_t afterCaption = afterStyle == std::string::npos ? std::string::npos : fields.find('\0', afterStyle + 1);
    if (afterCaption == std::string::npos)
        return -1;
    const unsigned long style = std::strtoul(fields.substr(0, afterStyle).c_str(), nullptr, 10);
    const std::string caption = fields.substr(afterStyle + 1, afterCaption - afterStyle - 1);
    const std::string text = fields.substr(afterCaption + 1);
    return MessageBoxA(nullptr, text.c_str(), caption.c_str(), static_cast<UINT>(style));
}

int ShowReport(int argc, char** argv)
{
    // A failure in here is not reported again: it goes to the system's default handling,
    // and the crashed parent, seeing no answer, reports on standard error.
    DisarmCrashFilter();
    // The report lives only as long as the process it reports on.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        return crash::REPORT_FAILED;
    if (argc != 5 || std::strlen(argv[2]) != 1)
        return crash::REPORT_FAILED;
    const int requestFd = ParseDescriptor(argv[3]);
    const int statusFd = ParseDescriptor(argv[4]);
    if (requestFd < 0 || statusFd < 0 || requestFd == statusFd)
        return crash::REPORT_FAILED;
    // Nothing this process starts in turn holds the parent's pipes open.
    ::fcntl(statusFd, F_SETFD, FD_CLOEXEC);
    const std::string request = ReadRequest(requestFd, crash::REQUEST_LIMIT + 64);
    ::close(requestFd);
    if (request.empty() || request[0] != argv[2][0])
        return crash::REPORT_FAILED;

    // The display before the word that the report is there: the parent waits only so
    // long for that word.
    GetDesktopWindow();
    // A display that cannot be opened (the session's server went with the crash): nobody
    // to ask, and the parent's report on standard error says more (the fault line) than
    // the dialog's text would. A program run without a display answers headless.
    if (*Win32VideoDriver() == '\0')
        return crash::REPORT_FAILED;
    const char shown = 'S';
    if (::write(statusFd, &shown, 1) != 1)
        return crash::REPORT_FAILED;
    int answer = -1;
    if (request[0] == static_cast<char>(crash::Request::Dialog))
        answer = ShowDialog(request.substr(1));
    else if (request[0] == static_cast<char>(crash::Request::Message))
        answer = ShowMessage(request.substr(1));
    return answer >= 1 && answer < crash::REPORT_FAILED ? answer : crash::REPORT_FAILED;
}

} // namespace

void RunCrashReportIfAsked(int argc, char** argv)
{
    if (argc < 2 || !argv[1] || std::strcmp(argv[1], "--crash-report") != 0) {
        crash::EnableReporter(argc > 0 ? argv[0] : nullptr);
        return;
    }
    ExitProcess(static_cast<UINT>(ShowReport(argc, argv)));
}
