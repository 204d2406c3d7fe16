# One row per deliverable: program;instrument;port;English generic name;Polish generic name;English comment;Polish comment
set(DELIVERABLES
  "vorlen-com1|vorlen|COM1|Vorlen|Sequence generator|Generator sekwencji|Plays a 0/1 sequence on the RTS line of COM1|Odtwarza sekwencję 0/1 na linii RTS portu COM1"
  "vorlen-com2|vorlen|COM2|Vorlen|Sequence generator|Generator sekwencji|Plays a 0/1 sequence on the RTS line of COM2|Odtwarza sekwencję 0/1 na linii RTS portu COM2"
  "pulmark-com1|pulmark|COM1|Pulmark|Square-wave generator|Generator prostokątny|Square wave of 2 to 500 ms on the RTS line of COM1|Przebieg prostokątny 2–500 ms na linii RTS portu COM1"
  "pulmark-com2|pulmark|COM2|Pulmark|Square-wave generator|Generator prostokątny|Square wave of 2 to 500 ms on the RTS line of COM2|Przebieg prostokątny 2–500 ms na linii RTS portu COM2"
  "lunnick-com1|lunnick|COM1|Lunnick|Long-period generator|Generator długookresowy|Square wave of 1 to 9999 seconds or minutes on the RTS line of COM1|Przebieg prostokątny od 1 do 9999 sekund lub minut na linii RTS portu COM1"
  "brenlo-com1|brenlo|COM1|Brenlo|Frequency meter|Częstościomierz|Counts rising edges on the RI line of COM1 and shows Hz and ms|Zlicza zbocza narastające na linii RI portu COM1 i pokazuje Hz i ms"
  "brenlo-com2|brenlo|COM2|Brenlo|Frequency meter|Częstościomierz|Counts rising edges on the RI line of COM2 and shows Hz and ms|Zlicza zbocza narastające na linii RI portu COM2 i pokazuje Hz i ms"
)
