set terminal pngcairo size 1500,900 font 'sans,10'
set output 'chart.png'
set multiplot layout 2,4 title 'Quorvane Overlay beside MiniBrowser and Chromium (2027-01-05 05:57)'
set style fill solid 0.6 border -1
set boxwidth 0.6
unset key
set yrange [0:*]
set xrange [-0.6:2.600000]
set grid ytics
set title 'exec → window mapped (ms)'
plot 'chart.dat' index 0 using 1:3:xtic(2) with boxes lc rgb '#4477aa', '' index 0 using 1:3:4:5 with yerrorbars lc rgb 'black' pt 0
set title 'exec → page loaded (ms)'
plot 'chart.dat' index 1 using 1:3:xtic(2) with boxes lc rgb '#4477aa', '' index 1 using 1:3:4:5 with yerrorbars lc rgb 'black' pt 0
set title 'PSS, whole tree (MiB)'
plot 'chart.dat' index 2 using 1:3:xtic(2) with boxes lc rgb '#4477aa', '' index 2 using 1:3:4:5 with yerrorbars lc rgb 'black' pt 0
set title 'peak RSS, whole tree (MiB)'
plot 'chart.dat' index 3 using 1:3:xtic(2) with boxes lc rgb '#4477aa', '' index 3 using 1:3:4:5 with yerrorbars lc rgb 'black' pt 0
set title 'idle wakeups of the host (per s)'
plot 'chart.dat' index 4 using 1:3:xtic(2) with boxes lc rgb '#4477aa', '' index 4 using 1:3:4:5 with yerrorbars lc rgb 'black' pt 0
set title 'idle CPU of the host (ms per 60 s)'
plot 'chart.dat' index 5 using 1:3:xtic(2) with boxes lc rgb '#4477aa', '' index 5 using 1:3:4:5 with yerrorbars lc rgb 'black' pt 0
set xrange [-0.6:3.4]
set title 'ours: toggle latency (ms), target p99 ≤ 1 ms'
plot 'chart.dat' index 6 using 1:3:xtic(2) with boxes lc rgb '#228833', 1 with lines dt 2 lc rgb 'red'
set xrange [-0.6:0.6]
set yrange [0:450]
set title 'ours: stripped executable (KiB), target ≤ 400'
plot 'chart.dat' index 7 using 1:3:xtic(2) with boxes lc rgb '#228833', 400 with lines dt 2 lc rgb 'red'
unset multiplot
