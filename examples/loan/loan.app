# loan.app: a loan calculator. The user types the amount, the annual
# interest rate and the term; the application shows the monthly payment,
# the totals and a month-by-month amortisation schedule of up to 30 years.
#
# Build: appc loan.app -o LOAN.OVR --data LOAN.WK1     Run: run LOAN LOAN.WK1

[settings]
extent = F380
recalc = automatic
protect = on
label-prefix = left
currency = $
currency-position = before
data-extension = WK1
ask-on-quit = yes
loading-message = 28,22

[colours]
# slot        colour  black-and-white  monochrome
input        = 1E 70 0F
border       = 30 70 70
highlighted  = 0B 0F 0F

[title]
|
|
|{LIGHTCYAN}                      ╔══════════════════════════════════╗
|{LIGHTCYAN}                      ║          LOAN CALCULATOR         ║
|{LIGHTCYAN}                      ╚══════════════════════════════════╝
|
|{WHITE}            Type the amount, the annual interest rate and the term
|{WHITE}            of the loan into the yellow cells. The monthly payment and
|{WHITE}            the schedule of every payment follow at once.
|
|            Payments are due at the end of each month; the schedule
|            shows how much of each goes to interest and how much pays
|            the loan down.

[columns]
default width=12 fixed:2
A width=22
B width=14

[names]
AMOUNT   = B5
RATE     = B6
TERM     = B7
PAYMENT  = B9
SCHEDULE = A16..E375
PAYMENTS = B16..B375
INTEREST = C16..C375

[strings]
header = Loan calculator
footer = Page #

[menus]
# The layout is the application's: no inserting, deleting, moving or reformatting.
/Worksheet/Insert = never
/Worksheet/Delete = never
/Worksheet/Global = never
/Worksheet/Column = never
/Move = never
/Range/Format = never
/Range/Prot = never
/Range/Unprot = never

[cells]
A1  label highlight = Loan calculator
A2  label = \=
B2  label = \=

A4  label = Loan terms
A5  label = "Amount borrowed
B5  input fill=underscore currency:2 tab = 150000
A6  label = "Annual interest rate
B6  input fill=underscore percent:3 tab = 6.5%
A7  label = "Term in months
B7  input fill=underscore fixed:0 tab = 360

A9  label = "Monthly payment
B9  formula currency:2 highlight = @IF(TERM>0#AND#RATE>0,@PMT(AMOUNT,RATE/12,TERM),@IF(TERM>0,AMOUNT/TERM,0))
A10 label = "Total of payments
B10 formula currency:2 = @SUM(PAYMENTS)
A11 label = "Total interest
B11 formula currency:2 = @SUM(INTEREST)

A13 label = ^Month
B13 label = "Payment
C13 label = "Interest
D13 label = "Principal
E13 label = "Balance
A14..E14 label = \-
A15 label = ^Start
E15 formula currency:2 = +AMOUNT

# Month 1, then each month from the one above while the term lasts; a month
# after the term is 0 and its row shows blank.
A16 formula fixed:0 blank-zero = 1
A17..A375 formula fixed:0 blank-zero = @IF(A16>0#AND#A16<TERM,A16+1,0)
B16..B375 formula comma:2 blank-zero = @IF(A16>0,PAYMENT,0)
C16..C375 formula comma:2 blank-zero = @IF(A16>0,E15*RATE/12,0)
D16..D375 formula comma:2 blank-zero = +B16-C16
E16..E375 formula comma:2 blank-zero = @IF(A16>0,E15-D16,0)
A377 label = End of schedule
