# What the menu entry and the man page say of each instrument, one row per instrument, its fields
# parted by "|": instrument (its descriptor's name in lower case, also the icon's name)|English
# generic name|Polish generic name|English comment|Polish comment. @PORT@ in a comment becomes the
# program's port. Which programs there are and their ports come from the build (add_instrument), the
# instrument's name in the menu from its descriptor.
set(INSTRUMENT_TEXTS
  "vorlen|Sequence generator|Generator sekwencji|Plays a 0/1 sequence on the RTS line of @PORT@|Odtwarza sekwencję 0/1 na linii RTS portu @PORT@"
  "pulmark|Square-wave generator|Generator prostokątny|Square wave of 2 to 500 ms on the RTS line of @PORT@|Przebieg prostokątny 2–500 ms na linii RTS portu @PORT@"
  "lunnick|Long-period generator|Generator długookresowy|Square wave of 1 to 9999 seconds or minutes on the RTS line of @PORT@|Przebieg prostokątny od 1 do 9999 sekund lub minut na linii RTS portu @PORT@"
  "brenlo|Frequency meter|Częstościomierz|Counts rising edges on the RI line of @PORT@ and shows Hz and ms|Zlicza zbocza narastające na linii RI portu @PORT@ i pokazuje Hz i ms"
)
