/* kova2.rexx: bring a window to the front from REXX.                    */
/* Run with Regina:  regina kova2.rexx 'mail*'    (add /r to only check) */
/* The words are the pattern, blanks kept as given, except a last word   */
/* that begins with /r or /R: that one is the option. The exit code is   */
/* kova's: 0 FOCUS, 1 READY, 2 ERROR (and 2 when kova2 cannot be found). */
pattern = arg(1)
option = ''
last = words(pattern)
if last > 0 then
   if translate(left(word(pattern, last), 2)) = '/R' then do
      option = word(pattern, last)
      /* Regina joins its arguments with one blank; that one goes too.    */
      pattern = left(pattern, max(wordindex(pattern, last) - 2, 0))
   end

if pattern = '' then do
   say 'usage: regina kova2.rexx PATTERN [/r]'
   exit 2
end

/* Without this, Regina runs a function it cannot find as a command of   */
/* the same name: KOVA2 would go to the shell.                           */
options noext_commands_as_funcs
/* 0 when kova2 was loaded; Regina gives 40 when the loader finds no     */
/* libkova2.so, and an interpreter that loads it only at the first call  */
/* raises error 43 there instead.                                        */
added = RxFuncAdd('KOVA2', 'kova2', 'KOVA2')
if added <> 0 & RxFuncQuery('KOVA2') <> 0 then signal no_library

signal on syntax name no_library
answer = KOVA2(pattern, option)
signal off syntax
select
   when answer = 'FOCUS:' then do
      say 'Switched to the first window matching' pattern
      exit 0
   end
   when answer = 'READY:' then do
      say 'A window matches' pattern
      exit 1
   end
   /* ERROR: no window matches, or no desktop route serves this session */
   /* (kova-list names the route, or why there is none).                */
   otherwise
      say 'No window matches' pattern', or kova cannot reach this',
         "desktop: kova-list '"pattern"' tells which"
      exit 2
end

no_library:
   call lineout '<stderr>', 'kova2.rexx: Regina cannot load libkova2.so, the',
      'library kova2: install the kova package, or set LD_LIBRARY_PATH to',
      'the folder kova was built in'
   exit 2
