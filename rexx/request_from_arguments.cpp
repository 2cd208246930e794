// Argument handling of the KOVA2 function.
#include "rexx/request_from_arguments.h"

#include <cstring>

#include "core/upper_case.h"

namespace {

// An RXSTRING is not NUL-terminated; its characters end at strlength or at
// a NUL, whichever comes first.
size_t characters_of(const RXSTRING& argument)
{
    if (!argument.strptr)
        return 0;
    // With strlength 5 and the bytes a, b, NUL, c, d the result is 2.
    const void* nul = memchr(argument.strptr, 0, argument.strlength);
    return nul ? size_t(static_cast<const char*>(nul) - argument.strptr)
               : argument.strlength;
}

bool is_check_option(const RXSTRING& argument)
{
    // The length is tested before the two bytes are read. Text after them is ignored, so "/read"
    // counts as well.
    return argument.strptr && argument.strlength >= 2 &&
        argument.strptr[0] == '/' && upper_case_byte(argument.strptr[1]) == 'R';
}

}  // namespace

ArgumentsVerdict request_from_arguments(ULONG count, const RXSTRING* arguments,
                                        char (&pattern)[PATTERN_MAX + 1],
                                        uint32_t* length, bool* check_only)
{
    // The zero fill also supplies the terminating NUL: at most PATTERN_MAX characters are copied
    // into PATTERN_MAX + 1 bytes.
    memset(pattern, 0, sizeof pattern);
    *length = 0;
    *check_only = false;
    if (count == 0)
        return ARGUMENTS_NONE;

    size_t characters = characters_of(arguments[0]);
    if (characters > PATTERN_MAX)
        return ARGUMENTS_TOO_LONG;
    // An omitted argument has a null strptr, which memcpy must not be given even for zero bytes.
    if (characters > 0)
        memcpy(pattern, arguments[0].strptr, characters);
    upper_case_in_place(pattern, uint32_t(characters));
    *length = uint32_t(characters);
    *check_only = count >= 2 && is_check_option(arguments[1]);
    return ARGUMENTS_REQUEST;
}
