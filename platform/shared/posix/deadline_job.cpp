// A job on a thread of its own, waited for by the deadline; the keys of
// the jobs left running, one table for the process.
#include "platform/shared/posix/deadline_job.h"

#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/shared/posix/monotonic_clock.h"

enum DeadlineJobState { JOB_RUNNING, JOB_ENDED, JOB_LEFT };

// What the thread and its waiter share, freed by whichever of the two is
// the last to look at it: the waiter after JOB_ENDED, the thread after
// JOB_LEFT. The state changes only under jobs_lock.
struct DeadlineJobThread {
    DeadlineJobState state;
    pthread_cond_t ended;  // on CLOCK_MONOTONIC, signalled at JOB_ENDED
    DeadlineJob work;
    char key[PATH_MAX];
};

namespace {

constexpr uint32_t LEFT_MAX = 8;

// How long the waiter watches for the job's end on its own processor
// before it sleeps: a job that reads a local file ends sooner than a
// sleeping thread can be woken.
constexpr int64_t WATCH_US = 300;

using Job = DeadlineJobThread;

pthread_mutex_t jobs_lock = PTHREAD_MUTEX_INITIALIZER;
// The jobs left running, by key; null where free.
Job* left_jobs[LEFT_MAX];

bool key_left(const char* key)
{
    for (Job* job : left_jobs)
        if (job && strcmp(job->key, key) == 0)
            return true;
    return false;
}

bool room_left()
{
    for (Job* job : left_jobs)
        if (!job)
            return true;
    return false;
}

void job_free(Job* job)
{
    pthread_cond_destroy(&job->ended);
    free(job);
}

void* job_thread(void* data)
{
    auto* job = static_cast<Job*>(data);
    job->work.run(job->work.block);
    pthread_mutex_lock(&jobs_lock);
    bool left = job->state == JOB_LEFT;
    if (left) {
        for (Job*& slot : left_jobs)
            if (slot == job)
                slot = nullptr;
    } else {
        __atomic_store_n(&job->state, JOB_ENDED, __ATOMIC_RELEASE);
        pthread_cond_signal(&job->ended);
    }
    pthread_mutex_unlock(&jobs_lock);
    // After JOB_ENDED the block is the waiter's, who may have freed it.
    if (left) {
        job->work.release(job->work.block);
        job_free(job);
    }
    return nullptr;
}

bool thread_start(Job* job)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t thread;
    bool started = pthread_create(&thread, &attributes, job_thread, job) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_attr_destroy(&attributes);
    return started;
}

Job* job_make(const char* key, const DeadlineJob& work)
{
    size_t length = strnlen(key, PATH_MAX);
    if (length == PATH_MAX)
        return nullptr;
    auto* job = static_cast<Job*>(malloc(sizeof(Job)));
    if (!job)
        return nullptr;
    pthread_condattr_t attributes;
    bool made = pthread_condattr_init(&attributes) == 0;
    made = made && pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0 &&
        pthread_cond_init(&job->ended, &attributes) == 0;
    pthread_condattr_destroy(&attributes);
    if (!made) {
        free(job);
        return nullptr;
    }
    job->state = JOB_RUNNING;
    job->work = work;
    memcpy(job->key, key, length + 1);
    return job;
}

}  // namespace

DeadlineJobThread* deadline_job_start(const char* key, const DeadlineJob& work)
{
    pthread_mutex_lock(&jobs_lock);
    bool refused = key_left(key) || !room_left();
    pthread_mutex_unlock(&jobs_lock);
    Job* job = refused ? nullptr : job_make(key, work);
    if (!job)
        return nullptr;
    if (!thread_start(job)) {
        job_free(job);
        return nullptr;
    }
    return job;
}

DeadlineJobEnd deadline_job_wait(DeadlineJobThread* thread, int64_t deadline_ms)
{
    Job* job = thread;  // the same block
    int64_t watch_end = monotonic_us() + WATCH_US;
    while (__atomic_load_n(&job->state, __ATOMIC_ACQUIRE) == JOB_RUNNING &&
           monotonic_us() < watch_end)
        sched_yield();
    timespec at;
    at.tv_sec = time_t(deadline_ms / 1000);
    at.tv_nsec = long(deadline_ms % 1000) * 1000000;
    pthread_mutex_lock(&jobs_lock);
    while (job->state == JOB_RUNNING &&
           pthread_cond_timedwait(&job->ended, &jobs_lock, &at) != ETIMEDOUT) {
    }
    bool ended = job->state == JOB_ENDED;
    if (!ended) {
        // Left behind with its key. Jobs of the same key started at once
        // by several threads may all be left, and a table filled by them
        // meanwhile takes no more: such a job still ends as one left.
        job->state = JOB_LEFT;
        for (Job*& slot : left_jobs)
            if (!slot) {
                slot = job;
                break;
            }
    }
    pthread_mutex_unlock(&jobs_lock);
    if (!ended)
        return JOB_ABANDONED;
    job_free(job);
    return JOB_DONE;
}

DeadlineJobEnd deadline_job_run(const char* key, const DeadlineJob& work, int64_t deadline_ms)
{
    DeadlineJobThread* thread = deadline_job_start(key, work);
    return thread ? deadline_job_wait(thread, deadline_ms) : JOB_REFUSED;
}
