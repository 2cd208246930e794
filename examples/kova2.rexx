/* kova2.rexx: bring a window to the front from REXX.                    */
/* Run with Regina:  regina kova2.rexx 'mail*'    (add /r to only check) */
/* The words are the pattern, blanks kept as given, except a last word   */
/* that begins with /r or /R: that one is the option.                    */
pattern = arg(1)
option = ''
last = words(pattern)
if last > 0 then
   if translate(left(word(pattern, last), 2)) = '/R' then do
      option = word(pattern, last)
      /* Regina joins its arguments with one blank; that one goes too.    */
      pattern = left(pattern, max(wordindex(pattern, last) - 2, 0))
   end

call RxFuncAdd 'KOVA2', 'kova2', 'KOVA2'

if pattern = '' then do
   say 'usage: regina kova2.rexx PATTERN [/r]'
   exit 2
end

answer = KOVA2(pattern, option)
select
   when answer = 'FOCUS:' then say 'Switched to the first window matching' pattern
   when answer = 'READY:' then say 'A window matches' pattern
   /* ERROR: no window matches, or no desktop route serves this session */
   /* (kova-list names the route, or why there is none).                */
   otherwise say 'No window matches' pattern', or kova cannot reach this',
      "desktop: kova-list '"pattern"' tells which"
end
exit answer <> 'FOCUS:' & answer <> 'READY:'
