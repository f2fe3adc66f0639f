#include "ui/watch_handoff.h"

#include <cstring>
#include <utility>

#include "common/system_library.h"
#include "common/win32_handles.h"
#include "core/command_line/watch_handoff.h"
#include "core/wipe.h"

namespace varnhold::ui {

namespace {

// The calls of the handoff alone, looked up when it happens: every start imports what it did.
template <typename Fn>
Fn kernel32(const char* name) {
    return loaded_function<Fn>(L"kernel32.dll", name);
}
using CreatePipeFn = BOOL(WINAPI*)(PHANDLE, PHANDLE, LPSECURITY_ATTRIBUTES, DWORD);
using SetHandleInformationFn = BOOL(WINAPI*)(HANDLE, DWORD, DWORD);
using CreateProcessFn = BOOL(WINAPI*)(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                                      LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION);
using PeekNamedPipeFn = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPDWORD, LPDWORD);
using GetStdHandleFn = HANDLE(WINAPI*)(DWORD);
using GetFileTypeFn = DWORD(WINAPI*)(HANDLE);
using TerminateProcessFn = BOOL(WINAPI*)(HANDLE, UINT);
using PeekMessageFn = BOOL(WINAPI*)(LPMSG, HWND, UINT, UINT, UINT);

// The new process's start-up (settings, the game folder, every join armed again, the shader
// archives checked) takes a second or two; a process silent for this long is stuck.
constexpr DWORD kAnswerWithinMs = 30000;
// The handoff text comes at once after the start: the parent wrote it before.
constexpr DWORD kTextWithinMs = 10000;
constexpr DWORD kPollMs = 20;
// A word on a line: "armed", "refused", "go", "watching".
constexpr std::size_t kMaxWordLine = 16;

bool write_all(HANDLE pipe, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD wrote = 0;
        if (!WriteFile(pipe, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &wrote, nullptr) || !wrote)
            return false;
        done += wrote;
    }
    return true;
}

// What the pipe holds now, added to `into` up to `most` bytes in all. False when the pipe is
// broken (the other end closed) or more came than `most`.
bool read_available(HANDLE pipe, std::string& into, std::size_t most) {
    static const auto peek = kernel32<PeekNamedPipeFn>("PeekNamedPipe");
    DWORD available = 0;
    if (!peek || !peek(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (!available) return true;
    if (into.size() + available > most) return false;
    const std::size_t at = into.size();
    into.resize(at + available);
    DWORD got = 0;
    if (!ReadFile(pipe, &into[at], available, &got, nullptr)) {
        into.resize(at);
        return false;
    }
    into.resize(at + got);
    return true;
}

// The first line of `read` taken out of it, when a whole one is there.
std::optional<std::string> take_line(std::string& read) {
    const std::size_t end = read.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string line = read.substr(0, end);
    read.erase(0, end + 1);
    return line;
}

// The windows' thread goes on answering while it waits: the watch's own window, and the run's
// calls sent to it, until the watch is let go.
void pump_messages() {
    static const auto peek = loaded_function<PeekMessageFn>(L"user32.dll", "PeekMessageW");
    if (!peek) return;
    MSG msg;
    while (peek(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;  // the loop that asked for it has ended already
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

struct Child {
    ScopedHandle process;
    ScopedHandle to;    // its standard input
    ScopedHandle from;  // its standard output
    std::string read;

    // The next word it says within `ms`, answering this thread's messages meanwhile; nothing
    // when it ends, closes its pipe, says too much, or the time is over. `still` is asked
    // after each round: false gives up at once (this process's watch changed).
    template <typename Still>
    std::optional<std::string> word(DWORD ms, Still still) {
        const ULONGLONG until = GetTickCount64() + ms;
        for (;;) {
            if (!read_available(from.get(), read, kMaxWordLine)) return take_line(read);
            if (std::optional<std::string> line = take_line(read)) return line;
            if (GetTickCount64() >= until || WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return std::nullopt;
            HANDLE wait = process.get();
            MsgWaitForMultipleObjectsEx(1, &wait, kPollMs, QS_ALLINPUT, 0);
            pump_messages();
            if (!still()) return std::nullopt;
        }
    }

    // A process that has said it holds nothing yet, or never said it runs its watch: ended,
    // so that a watch never runs in two places.
    void end() {
        to.reset();
        from.reset();
        if (WaitForSingleObject(process.get(), 2000) == WAIT_OBJECT_0) return;
        static const auto terminate = kernel32<TerminateProcessFn>("TerminateProcess");
        if (terminate) terminate(process.get(), 1);
    }
};

bool make_pipe(HANDLE& read, HANDLE& write, DWORD size, bool child_reads) {
    static const auto create_pipe = kernel32<CreatePipeFn>("CreatePipe");
    static const auto set_information = kernel32<SetHandleInformationFn>("SetHandleInformation");
    if (!create_pipe || !set_information) return false;
    SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
    if (!create_pipe(&read, &write, &inherited, size)) return false;
    // Only the child's end goes to it.
    if (!set_information(child_reads ? write : read, HANDLE_FLAG_INHERIT, 0)) {
        CloseHandle(read);
        CloseHandle(write);
        return false;
    }
    return true;
}

std::optional<Child> start_child(const std::wstring& own_program) {
    static const auto create_process = kernel32<CreateProcessFn>("CreateProcessW");
    if (!create_process || own_program.empty()) return std::nullopt;
    HANDLE child_in = nullptr, to_child = nullptr, from_child = nullptr, child_out = nullptr;
    // Room for the whole text: writing it never waits for the child to read.
    if (!make_pipe(child_in, to_child, static_cast<DWORD>(kMaxHandoffBytes + 4096), true)) return std::nullopt;
    ScopedHandle in(child_in), to(to_child);
    if (!make_pipe(from_child, child_out, 4096, false)) return std::nullopt;
    ScopedHandle from(from_child), out(child_out);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = nullptr;
    std::wstring command = L"\"" + own_program + L"\" " + kCarryOnWatchArgument;
    PROCESS_INFORMATION info{};
    if (!create_process(own_program.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &info))
        return std::nullopt;
    CloseHandle(info.hThread);
    Child child;
    child.process.reset(info.hProcess);
    child.to = std::move(to);
    child.from = std::move(from);
    return child;
}

bool still_watching(const SlotWatcher& watcher) {
    return watcher.running() && watcher.status().phase == WatchPhase::Watching;
}

}  // namespace

bool hand_watch_over(SlotWatcher& watcher, const ServerExportRequest& servers, const std::wstring& own_program,
                     const std::function<bool()>& go_on) {
    std::optional<WatchHandoff> handoff = watcher.handoff();
    if (!handoff) return false;
    handoff->servers = servers;
    std::string text = write_handoff(*handoff);
    handoff.reset();
    std::optional<Child> child = start_child(own_program);
    const bool sent = child && write_all(child->to.get(), text);
    wipe(text);
    if (!sent) {
        if (child) child->end();
        return false;
    }
    const auto still = [&watcher, &go_on] { return go_on() && still_watching(watcher); };
    if (child->word(kAnswerWithinMs, still) != std::optional<std::string>("armed") || !still()) {
        child->end();
        return false;
    }
    watcher.pause_for_handoff();
    if (!write_all(child->to.get(), "go\n")) {
        child->end();
        watcher.resume_after_handoff();
        return false;
    }
    if (child->word(kAnswerWithinMs, [] { return true; }) != std::optional<std::string>("watching")) {
        child->end();
        watcher.resume_after_handoff();
        return false;
    }
    watcher.let_go();
    return true;
}

HandoffFromParent::HandoffFromParent() {
    static const auto get_std_handle = kernel32<GetStdHandleFn>("GetStdHandle");
    static const auto get_file_type = kernel32<GetFileTypeFn>("GetFileType");
    if (!get_std_handle || !get_file_type) return;
    HANDLE in = get_std_handle(STD_INPUT_HANDLE);
    HANDLE out = get_std_handle(STD_OUTPUT_HANDLE);
    const auto pipe = [&](HANDLE h) {
        return h && h != INVALID_HANDLE_VALUE && get_file_type(h) == FILE_TYPE_PIPE;
    };
    if (!pipe(in) || !pipe(out)) return;
    in_ = in;
    out_ = out;
}

HandoffFromParent::~HandoffFromParent() {
    wipe(read_);
    close();
}

void HandoffFromParent::close() {
    if (in_) CloseHandle(in_);
    if (out_) CloseHandle(out_);
    in_ = out_ = nullptr;
}

std::optional<std::string> HandoffFromParent::read_handoff() {
    if (!connected()) return std::nullopt;
    const ULONGLONG until = GetTickCount64() + kTextWithinMs;
    for (;;) {
        if (!read_available(in_, read_, kMaxHandoffBytes)) return std::nullopt;
        const std::size_t end = read_.find("\nend\n");
        if (end != std::string::npos) {
            std::string text = read_.substr(0, end + 5);
            read_.erase(0, end + 5);
            return text;
        }
        if (GetTickCount64() >= until) return std::nullopt;
        Sleep(kPollMs);
    }
}

bool HandoffFromParent::tell(const char* word) {
    return out_ && write_all(out_, std::string(word) + "\n");
}

bool HandoffFromParent::wait_for(const char* word, DWORD ms) {
    if (!connected()) return false;
    const ULONGLONG until = GetTickCount64() + ms;
    for (;;) {
        if (!read_available(in_, read_, kMaxHandoffBytes)) return false;
        if (std::optional<std::string> line = take_line(read_)) return *line == word;
        if (GetTickCount64() >= until) return false;
        Sleep(kPollMs);
    }
}

}  // namespace varnhold::ui
