/* kova2.rexx: bring a window to the front from REXX.                    */
/* Run with Regina:  regina kova2.rexx 'mail*'    (add /r to only check) */
parse arg pattern option

call RxFuncAdd 'KOVA2', 'kova2', 'KOVA2'

if pattern = '' then do
   say 'usage: regina kova2.rexx PATTERN [/r]'
   exit 2
end

answer = KOVA2(pattern, option)
select
   when answer = 'FOCUS:' then say 'Switched to the first window matching' pattern
   when answer = 'READY:' then say 'A window matches' pattern
   otherwise say 'No window matches' pattern
end
exit answer <> 'FOCUS:' & answer <> 'READY:'
