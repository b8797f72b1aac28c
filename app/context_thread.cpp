/*
 * Runs config::build_app_context on a separate pthread with a fixed 8 MiB stack and blocks the
 * caller until it finishes. The worker passes its outcome back through a ContextJob on the
 * caller's stack, which is safe to read only after pthread_join. Any exception becomes an error
 * text, and a failed thread creation or an error result goes to shell::fatal.
 */
#include "app/context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>

#include "shell/fatal.hpp"

namespace norvek::app {

namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;
constexpr const char* context_thread_name = "norvek-context";

struct ContextJob {
    // Starts as an error, so a job whose worker never assigns a result still reads as a failure.
    std::expected<config::AppContext, std::string> result = std::unexpected("not run");
};

void* build(void* data)
{
    auto* job = static_cast<ContextJob*>(data);
    pthread_setname_np(pthread_self(), context_thread_name);
    try {
        job->result = config::build_app_context();
    } catch (const std::exception& error) {
        job->result = std::unexpected(error.what());
    } catch (...) {
        job->result = std::unexpected("unknown failure");
    }
    return nullptr;
}

} // namespace

config::AppContext build_context_on_thread()
{
    ContextJob job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_size);
    pthread_t thread;
    int error = pthread_create(&thread, &attributes, build, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        shell::fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
    pthread_join(thread, nullptr);
    if (!job.result)
        shell::fatal("failed to build the application context: " + job.result.error());
    return std::move(*job.result);
}

} // namespace norvek::app
