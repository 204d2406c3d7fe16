#include "SystemSamplingThread.h"

#include <pthread.h>

namespace brenlo {

void SystemSamplingThread::start(Sampler& sampler) {
    thread_ = std::jthread([&sampler](const std::stop_token& stopToken) {
        do
            sampler.samplePass();
        while (!stopToken.stop_requested());
    });
    // Named for top and perf; a name refused changes nothing else.
    pthread_setname_np(thread_.native_handle(), "brenlo-sampler");
}

void SystemSamplingThread::stop() {
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    thread_.join();
}

} // namespace brenlo
