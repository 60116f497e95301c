# savings.app: a savings planner, driven by its macros as applications of
# its kind are. The saver puts a sum aside every month at an annual interest
# rate, compounded monthly; the planner shows what the savings come to, and
# writes the plan year by year into the text file PLAN.TXT.
#
# How to drive it: the start goes to the first input and opens the menu (a
# pop-up box); Esc in READY opens it again. Its items ask for the name, the
# deposit, the rate and the years; Edit lets you type into the yellow cells
# yourself (an entry anywhere else is caught and explained); Report writes
# PLAN.TXT, reads it back and shows how it begins and ends; Summary shows the
# plan in a box. F7 writes the report and F8 shows the summary from READY.
#
# Build: appc savings.app -o SAVINGS.OVR --data SAVINGS.WK1
# Run:   run SAVINGS SAVINGS.WK1

[settings]
extent = P60
protect = on
currency = $
currency-position = before
loading-message = 28,20

[colours]
# slot        colour  black-and-white  monochrome
input        = 1E 70 0F
highlighted  = 0B 0F 0F

[title]
|
|
|{LIGHTGREEN}                      ╔══════════════════════════════════╗
|{LIGHTGREEN}                      ║         SAVINGS PLANNER          ║
|{LIGHTGREEN}                      ╚══════════════════════════════════╝
|
|{WHITE}            Put a sum aside every month: the planner shows what it
|{WHITE}            comes to, and writes the plan year by year to PLAN.TXT.
|
|            Esc opens the menu; F7 writes the report, F8 sums it up.

[columns]
default width=9 fixed:2
A width=24
B width=14
# The macros' work cells and the texts of their boxes.
H width=46

[names]
SAVER     = B3
DEPOSIT   = B4
RATE      = B5
YEARS     = B6
BALANCE   = B8
PAID      = B9
EARNED    = B10
# Written by the macros: the year of the report's loop, the report's size and
# read position, the error the Edit item caught, the lines read back.
YEAR      = H2
FSIZE     = H3
FPOS      = H4
ERRTEXT   = H6
ENTRYHELP = H6..H7
SUMMARY   = H10..H13
PLANFOR   = H10
PLANTERMS = H11
PLANEND   = H12
WRITTEN   = H15..H17
FIRSTREAD = H16
LASTREAD  = H17

[cells]
A1  label highlight = Savings planner
A2  label = \=
B2  label = \=

A3  label = "Saver
B3  input fill=underscore tab = Pat
A4  label = "Monthly deposit
B4  input fill=underscore currency:2 tab = 200
A5  label = "Annual interest rate
B5  input fill=underscore percent:2 tab = 4%
A6  label = "Years
B6  input fill=underscore fixed:0 tab = 5

# Deposits at the end of each month, interest added monthly.
A8  label = "Balance at the end
B8  formula currency:2 highlight = @IF(RATE>0,@FV(DEPOSIT,RATE/12,12*YEARS),12*YEARS*DEPOSIT)
A9  label = "Paid in
B9  formula currency:2 = 12*YEARS*DEPOSIT
A10 label = "Interest earned
B10 formula currency:2 = +BALANCE-PAID

A12 label = Esc: menu   F7: report to PLAN.TXT   F8: summary

H1  label = The macros' work cells
H7  label = Only the yellow cells take entries.
H10 formula = "Savings plan for "&@S(SAVER)
H11 formula = @STRING(DEPOSIT,2)&" a month at "&@STRING(100*RATE,2)&"% a year for "&@STRING(YEARS,0)&" years"
H12 formula = "Balance at the end: "&@STRING(BALANCE,2)
H13 formula = "Interest earned: "&@STRING(EARNED,2)
H15 label = PLAN.TXT is written. It begins and ends:

[macros]
# The start: the pointer to the first input, the menu's style, the keys.
# When it ends, the start goes on with \1, which opens the menu.
\0 at J1
|{GOTO}SAVER~
|{POPUPMENU 0,0}
|{FDO 7,REPORT}{FDO 8,SHOWSUMMARY}

# Esc in READY.
\1 at J5
|{MENUBRANCH MAINMENU}

# The report: a heading, one line a year, the result; then it is read back.
REPORT at J20
|{OPEN "PLAN.TXT",W}{BRANCH NOFILE}
|{WRITELN PLANFOR}
|{WRITELN PLANTERMS}
|{FOR YEAR,1,YEARS,1,REPORTYEAR}
|{WRITELN PLANEND}
|{CLOSE}
|{SHOWFILE}

# One year of the report; YEAR counts the years.
REPORTYEAR at J28
|{WRITELN "Year "&@STRING(YEAR,0)&": "&@STRING(@IF(RATE>0,@FV(DEPOSIT,RATE/12,12*YEAR),12*YEAR*DEPOSIT),2)}

# PLAN.TXT read back: its first line, then every line up to the end, the
# last one staying in LASTREAD. A file command that succeeds goes on in the
# cell below; one that fails, in the rest of its own cell.
SHOWFILE at J31
|{OPEN "PLAN.TXT",R}{BRANCH NOFILE}
|{FILESIZE FSIZE}
|{READLN FIRSTREAD}
READLOOP:
|{READLN LASTREAD}{BRANCH READDONE}
|{GETPOS FPOS}
|{IF FPOS<FSIZE}{BRANCH READLOOP}
READDONE:
|{CLOSE}
|{DISPLAY WRITTEN,16,8,63,12,19,258,1}

NOFILE at J42
|{DISPLAY "PLAN.TXT cannot be opened.",20,10,60,12,19,258,1}

SHOWSUMMARY at J45
|{DISPLAY SUMMARY,16,8,63,13,19,258,1}

# The Edit item's trap: the error's text is in ERRTEXT.
BADENTRY at J48
|{DISPLAY ENTRYHELP,16,8,63,11,19,258,1}
|{BRANCH \1}

# Each item goes back to the menu when its work is done; Esc leaves it. A
# macro's changes wait for a recalculation, so the items that ask for a
# figure press F9 ({CALC}) after it.
[menu MAINMENU at J8]
Name = Type the saver's name
|{GETLABEL "Saver's name: ",SAVER}{CALC}
|{BRANCH \1}
Deposit = Set the monthly deposit
|{GETNUMBER "Monthly deposit: ",DEPOSIT}{CALC}
|{BRANCH \1}
Interest = Set the annual interest rate, as 4% or 0.04
|{GETNUMBER "Annual interest rate: ",RATE}{CALC}
|{BRANCH \1}
Years = Set how many years the plan runs
|{GETNUMBER "Years: ",YEARS}{CALC}
|{BRANCH \1}
Edit = Type into a yellow cell yourself; Enter ends the entry
|{ONERROR BADENTRY,ERRTEXT}
|{?}~
|{ONERROR}{BRANCH \1}
Report = Write the plan year by year to PLAN.TXT (F7)
|{REPORT}
|{BRANCH \1}
Summary = Show the plan in a box (F8)
|{SHOWSUMMARY}
|{BRANCH \1}
