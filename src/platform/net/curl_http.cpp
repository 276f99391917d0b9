/*
 * Runs HTTP GETs on worker threads and gives the answers back on the thread that calls pump(). A
 * job goes from m_queue to a worker, which fetches it, runs its prepare step and puts it in
 * m_finished, from where pump() takes it and calls done. One mutex guards both lists, the
 * in-flight count and the stop flag, and it is not held across a transfer or a callback. Setting
 * the flag ends idle workers and aborts running transfers.
 */
#include "platform/net/curl_http.h"

#include <curl/curl.h>

#include <algorithm>

namespace platform {

namespace {

// curl_global_init is not thread-safe: done once, before the first worker starts.
void initCurlOnce()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

struct Transfer {
    std::string body;
    size_t cap = 0;
    bool tooBig = false;
    const std::function<bool()>* cancelled = nullptr;
};

// Taking fewer bytes than offered makes libcurl fail the transfer. The cap is tested before the
// append, so body never outgrows it: with a cap of 10 and 8 bytes held, a chunk of 2 fits and a
// chunk of 3 is dropped whole.
size_t onData(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body.size() + n > t->cap) {
        t->tooBig = true;
        return 0;  // aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    // A non-zero result aborts the transfer. An empty function, the default in fetch(), never
    // cancels.
    return t->cancelled && *t->cancelled && (*t->cancelled)() ? 1 : 0;
}

}  // namespace

CurlHttp::CurlHttp(HttpLimits limits) : m_limits(limits)
{
    initCurlOnce();
    // With no worker a queued request would never run, so a limit of 0 or less still starts one.
    for (int i = 0; i < std::max(1, m_limits.workers); ++i)
        m_workers.emplace_back([this] { work(); });
}

// The flag is set under the lock so that a worker cannot miss it between testing its wait
// condition and going to sleep. Requests still queued and answers not yet pumped are dropped
// without calling done.
CurlHttp::~CurlHttp()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& worker : m_workers) worker.join();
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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(job));
        ++m_inFlight;
    }
    m_wake.notify_one();
}

void CurlHttp::pump()
{
    std::vector<std::shared_ptr<Job>> ready;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Answers that arrive while the callbacks run wait for the next pump().
        ready.swap(m_finished);
    }
    // Callbacks run outside the lock: they may start new requests.
    for (auto& job : ready) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Counted down before done runs: a callback that asks pending() does not see its own
            // request, but does see the later ones of this batch.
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

void CurlHttp::work()
{
    const std::function<bool()> cancelled = [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopping;
    };
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping) return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        job->response = fetch(job->url, m_limits, cancelled);
        // Runs before the job is published in m_finished, so done sees what prepare changed in the
        // response.
        if (job->prepare) job->prepare(job->response);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished.push_back(std::move(job));
    }
}

HttpResponse CurlHttp::fetch(const std::string& url, const HttpLimits& limits,
                             const std::function<bool()>& cancelled)
{
    HttpResponse out;
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.error = "no HTTP client";
        return out;
    }
    Transfer transfer;
    transfer.cap = limits.maxBodyBytes;
    transfer.cancelled = &cancelled;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Plain HTTP only, as the promotion asks; nothing else a redirect could point at.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    // Keeps libcurl from using signals for its timeouts, which do not mix with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Refuses a body whose announced length is over the cap before it is read; onData holds the
    // cap when no length was announced.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // libcurl leaves progress calls off by default, and without them onProgress could not cancel
    // anything.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "kelmo-book");

    const CURLcode rc = curl_easy_perform(curl);
    long status = 0, redirects = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
    curl_easy_cleanup(curl);

    // An HTTP error such as 404 is still CURLE_OK here and is returned through status with its
    // body.
    if (rc != CURLE_OK) {
        // An abort by onData reaches us as a general write error, so tooBig is what tells it from
        // other failures.
        if (transfer.tooBig || rc == CURLE_FILESIZE_EXCEEDED)
            out.error =
                "the answer is larger than " + std::to_string(limits.maxBodyBytes) + " bytes";
        else
            out.error = errorText[0] ? errorText : curl_easy_strerror(rc);
        return out;
    }
    out.status = static_cast<int>(status);
    out.redirected = redirects > 0;
    out.body = std::move(transfer.body);
    return out;
}

}  // namespace platform
