// Work that may block far past a request's deadline (a name lookup the
// resolver answers by its own time-outs, a file on a network file system
// whose server stopped answering) run on a thread of its own and waited
// for only until the deadline. A thread cannot be stopped: one still
// running then is left to end on its own, and what it holds goes with it.
#pragma once

#include <cstdint>

// Who owns the job's block once deadline_job_run returns.
enum DeadlineJobEnd {
    JOB_DONE,       // run returned by the deadline: the block is the caller's
    JOB_REFUSED,    // run never started: the block is the caller's
    JOB_ABANDONED,  // run still going at the deadline: the block is the
                    // thread's, which calls release on it once run returns
};

struct DeadlineJob {
    void (*run)(void* block);
    void (*release)(void* block);  // on the thread, and only when abandoned
    void* block;
};

// Runs job.run(job.block) on a detached thread with every signal blocked
// (the caller's handlers run on the caller's threads only) and waits for it
// until deadline_ms (monotonic_ms). key names what the job waits on (a
// file's path, a host name): while a job of that key is still running
// abandoned, no second one starts, and the answer is JOB_REFUSED at once,
// so that a process leaves no more than one such thread behind for each.
// Refused too: a key of PATH_MAX bytes or more, a thread that cannot be
// started, and a process that has left eight jobs behind still running.
DeadlineJobEnd deadline_job_run(const char* key, const DeadlineJob& job, int64_t deadline_ms);

// The same in two steps, so that the caller works on while the job runs:
// deadline_job_start gives the running job, or nullptr where
// deadline_job_run would answer JOB_REFUSED; deadline_job_wait waits for
// it as deadline_job_run does and answers JOB_DONE or JOB_ABANDONED. Every
// job started is waited for once.
struct DeadlineJobThread;
DeadlineJobThread* deadline_job_start(const char* key, const DeadlineJob& job);
DeadlineJobEnd deadline_job_wait(DeadlineJobThread* thread, int64_t deadline_ms);
