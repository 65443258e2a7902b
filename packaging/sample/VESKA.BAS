10 REM A sample installer to try veskasend with: it installs nothing.
20 REM The device receives these lines as typed text; the RUN at the end
30 REM starts them. Each line goes with CR LF and a pause, then Ctrl-Z.
40 PRINT "VESKA sample installer"
50 PRINT "----------------------"
60 LET N = 0
70 READ K$, V$
80 IF K$ = "END" THEN GOTO 120
90 N = N + 1
100 PRINT "  "; K$; ": "; V$
110 GOTO 70
120 PRINT "Settings read:"; N
130 REM Some arithmetic, so the answer shows the program ran, not an echo
140 LET S = 0
150 FOR I = 1 TO 10
160 S = S + I * I
170 NEXT I
180 PRINT "Sum of squares 1..10:"; S
190 IF N <> 4 THEN GOTO 230
200 IF S <> 385 THEN GOTO 230
210 PRINT "Sample installed: the transfer arrived whole."
220 END
230 PRINT "Check failed: a line was lost or changed on the way."
240 END
500 DATA "Name", "veska-sample"
510 DATA "Version", "1.0"
520 DATA "Port", "as set in Config"
530 DATA "Line ending", "CR LF"
540 DATA "END", "END"
RUN
