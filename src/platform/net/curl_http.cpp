/*
 * Runs HTTP GETs on one to eight workers, each driving a libcurl multi handle of its own. A
 * request travels as a Job from m_queue through fetch() and its prepare step into m_finished,
 * where pump() collects it. m_mutex guards both queues, m_inFlight and m_stopping; a Job's
 * contents need no lock, because one thread at a time works on it. Callbacks run only inside
 * pump(), so the owner has to keep calling it.
 */
#include "platform/net/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

// curl_global_init is not thread-safe: done once, before the first worker starts.
void initCurlOnce()
{
    // A local static is initialised once even when several threads arrive together.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

// Lives on fetch()'s stack and is filled by callbacks that libcurl runs on that same worker, so it
// needs no lock.
struct Transfer {
    std::string body;
    size_t cap = 0;
    bool tooBig = false;
    bool connected = false;
};

size_t onData(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // A body of exactly the cap passes: with a cap of 100 and 90 bytes held, 10 more are taken and
    // 11 are refused.
    if (t->body.size() + n > t->cap) {
        t->tooBig = true;
        return 0;  // aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

// Called once a connection is made (or reused), before the request goes out.
int onConnected(void* user, char*, char*, int, int)
{
    static_cast<Transfer*>(user)->connected = true;
    return CURL_PREREQFUNC_OK;
}

// How long a worker waits on the network before it looks at the clock again: a frame.
constexpr int kPollMs = 20;

// A transfer's stack is libcurl's and a few callbacks': far less than the system's default.
constexpr size_t kWorkerStack = 512 * 1024;

}  // namespace

int64_t SteadyHttpClock::nowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A clock passed in is kept by reference and must outlive this object.
CurlHttp::CurlHttp(HttpLimits limits, const HttpClock* clock)
    : m_limits(limits), m_clock(clock ? *clock : m_steady)
{
    initCurlOnce();
    // A few workers whatever the machine; fewer where the system cannot give more.
    const int workers = std::clamp(m_limits.workers, 1, 8);
    // Reserved first, so that push_back cannot reallocate, and so cannot throw, once a worker is
    // running.
    m_workers.reserve(workers);
    m_multis.reserve(workers);
    for (int i = 0; i < workers; ++i) {
        CURLM* multi = curl_multi_init();
        if (!multi) break;
        NamedThread worker;
        // The worker gets its handle by value and does not read m_multis, which is still growing
        // here.
        if (!worker.start("book-http", kWorkerStack, [this, multi] { work(multi); })) {
            curl_multi_cleanup(multi);
            break;
        }
        m_multis.push_back(multi);
        m_workers.push_back(std::move(worker));
    }
}

CurlHttp::~CurlHttp()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so that a worker between testing the condition and going to sleep
        // cannot miss the wake-up.
        m_stopping = true;
    }
    m_wake.notify_all();
    // A worker waiting on the network hears it at once, and drops its transfer.
    for (void* multi : m_multis) curl_multi_wakeup(multi);
    for (auto& worker : m_workers) worker.join();
    // Only after the joins, since a worker uses its handle until it returns.
    for (void* multi : m_multis) curl_multi_cleanup(multi);
}

void CurlHttp::get(const std::string& url, std::function<void(const HttpResponse&)> done)
{
    get(url, Prepare{}, std::move(done));
}

void CurlHttp::get(const std::string& url, Prepare prepare,
                   std::function<void(const HttpResponse&)> done)
{
    auto job = std::make_shared<Job>();
    job->url = url;
    job->prepare = std::move(prepare);
    job->done = std::move(done);
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_inFlight;
    if (m_workers.empty()) {
        job->response.error = "no thread could be started for the network";
        // Queued like any other answer, so that the callback still comes from pump() and not from
        // inside get().
        m_finished.push_back(std::move(job));
        return;
    }
    m_queue.push_back(std::move(job));
    m_wake.notify_one();
}

void CurlHttp::pump()
{
    std::vector<std::shared_ptr<Job>> ready;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Answers that arrive during the callbacks wait for the next pump().
        ready.swap(m_finished);
    }
    // Callbacks run outside the lock: they may start new requests.
    for (auto& job : ready) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Lowered one job at a time: with three ready and nothing else under way, the first
            // callback sees two still pending.
            --m_inFlight;
        }
        if (job->done) job->done(job->response);
    }
}

bool CurlHttp::pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inFlight > 0;
}

// Takes m_mutex itself, so it must not be called with the lock held.
bool CurlHttp::stopping() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopping;
}

void CurlHttp::work(void* multi)
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Tested before the queue is read, so requests still queued at shutdown are dropped
            // without a callback.
            if (m_stopping) return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        job->response = fetch(multi, job->url);
        if (stopping()) return;
        if (job->prepare) job->prepare(job->response);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished.push_back(std::move(job));
    }
}

// Drives one transfer until libcurl is done, a limit passes or the client stops. Those last two
// set `failure`, which takes precedence over libcurl's own result.
HttpResponse CurlHttp::fetch(void* multi, const std::string& url)
{
    HttpResponse out;
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.error = "no HTTP client";
        return out;
    }
    Transfer transfer;
    transfer.cap = m_limits.maxBodyBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Plain HTTP only, as the promotion asks; nothing else a redirect could point at.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, m_limits.maxRedirects);
    // Keeps libcurl from using signals for timeouts, which is unsuitable with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Refuses an answer whose announced length is too large; onData catches one that announces
    // none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(m_limits.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, onConnected);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "kelmo-book");
    curl_multi_add_handle(multi, curl);

    // The limits are the clock's to decide, not libcurl's, which would measure real time.
    const int64_t start = m_clock.nowMs();
    std::string failure;  // why the worker ended the transfer itself
    for (;;) {
        int running = 0;
        if (const CURLMcode mc = curl_multi_perform(multi, &running); mc != CURLM_OK) {
            failure = curl_multi_strerror(mc);
            break;
        }
        // Tested before the limits, so a transfer that has just completed is not reported as late.
        if (running == 0) break;
        if (stopping()) {
            failure = "cancelled";
            break;
        }
        const int64_t spent = m_clock.nowMs() - start;
        // By the default limits, no connection after 3000 ms ends the transfer, while one
        // connected at 2900 ms may run until 4000 ms in total. The flag stays set across
        // redirects, so a later connection falls under the total limit alone.
        if (!transfer.connected && spent >= m_limits.connectTimeoutMs) {
            failure = "Connection timed out after " + std::to_string(spent) + " milliseconds";
            break;
        }
        if (spent >= m_limits.totalTimeoutMs) {
            failure = "Operation timed out after " + std::to_string(spent) + " milliseconds with " +
                      std::to_string(transfer.body.size()) + " bytes received";
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    bool finished = false;
    CURLcode rc = CURLE_OK;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl) {
            finished = true;
            // Copied out, because the message does not survive the handle's removal below.
            rc = msg->data.result;
        }
    long status = 0, redirects = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
    // The easy handle leaves the set before it is freed; the set itself serves the worker's next
    // job.
    curl_multi_remove_handle(multi, curl);
    curl_easy_cleanup(curl);

    if (failure.empty() && !finished) failure = "the transfer ended without an answer";
    if (!failure.empty()) {
        out.error = failure;
        return out;
    }
    if (rc != CURLE_OK) {
        // A refusal by onData reaches here as a plain write error, so tooBig is what tells the
        // real reason.
        if (transfer.tooBig || rc == CURLE_FILESIZE_EXCEEDED)
            out.error =
                "the answer is larger than " + std::to_string(m_limits.maxBodyBytes) + " bytes";
        else
            out.error = errorText[0] ? errorText : curl_easy_strerror(rc);
        return out;
    }
    // A 404 also arrives here, with its status and body: only a failed transfer sets the error.
    out.status = static_cast<int>(status);
    out.redirected = redirects > 0;
    out.body = std::move(transfer.body);
    return out;
}

}  // namespace platform
