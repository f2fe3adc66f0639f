#include "ui/server_refresh.h"

namespace varnhold::ui {

RefreshJob::RefreshJob() { InitializeCriticalSection(&lock_); }

RefreshJob::~RefreshJob() { DeleteCriticalSection(&lock_); }

bool RefreshJob::start(const std::shared_ptr<RefreshJob>& job) {
    auto* held = new std::shared_ptr<RefreshJob>(job);
    job->thread = CreateThread(nullptr, 0, run, held, 0, nullptr);
    if (job->thread) return true;
    delete held;
    return false;
}

std::optional<RefreshRows> RefreshJob::take_rows() {
    EnterCriticalSection(&lock_);
    std::optional<RefreshRows> rows = std::move(waiting_);
    waiting_.reset();
    posted_ = false;
    LeaveCriticalSection(&lock_);
    return rows;
}

void RefreshJob::hand_over(const RefreshProgress& progress) {
    RefreshRows rows{progress.rows, progress.asking,
                     progress.providers ? *progress.providers : std::vector<std::string>()};
    EnterCriticalSection(&lock_);
    // Newer rows replace those the window has not taken yet: it only ever wants the latest.
    waiting_ = std::move(rows);
    const bool post = !posted_;
    posted_ = true;
    LeaveCriticalSection(&lock_);
    if (post && !cancel) PostMessageW(window, kRefreshRows, 0, reinterpret_cast<LPARAM>(this));
}

DWORD WINAPI RefreshJob::run(void* parameter) {
    auto* held = static_cast<std::shared_ptr<RefreshJob>*>(parameter);
    const std::shared_ptr<RefreshJob> job = *held;
    delete held;
    try {
        if (job->requery) {
            job->requeried =
                requery_servers(job->asked, job->place.game_folder, *job->network, *job->files, job->cancel);
        } else {
            RefreshJob& self = *job;
            job->result = refresh_servers(job->settings, job->place, *job->network, *job->files, job->cancel,
                                          [&self](const RefreshProgress& progress) { self.hand_over(progress); });
        }
    } catch (...) {
        job->result = RefreshResult{};
        job->requeried.clear();
    }
    if (!job->cancel) PostMessageW(job->window, kRefreshEnded, 0, reinterpret_cast<LPARAM>(job.get()));
    return 0;
}

}  // namespace varnhold::ui
