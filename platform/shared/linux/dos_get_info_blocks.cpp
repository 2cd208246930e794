// The calling thread's and process's ids, in blocks owned by the thread.
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/interface/switch_list.h"

namespace {

// Per thread, so that calls on several threads never share a block.
thread_local TIB thread_block;
thread_local PIB process_block;

}  // namespace

uint32_t DosGetInfoBlocks(TIB** pptib, PIB** pppib)
{
    thread_block.tib_ordinal = uint32_t(syscall(SYS_gettid));
    process_block.pib_ulpid = uint32_t(getpid());
    if (pptib)
        *pptib = &thread_block;
    if (pppib)
        *pppib = &process_block;
    return 0;
}
