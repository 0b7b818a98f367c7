#!/usr/bin/env bash
# The five charts as coloured symbols in tmux (never sixel or kitty there):
# Mileage, Hours and Speed hold two charts, Weight and Pulse one, each until a
# key; then the menu comes back. Without colours the adapter notice appears.
. "$(dirname "$0")/lib.sh"

# A ride record: day number, Real6 miles (12 hex digits), hours, minutes, weight, pulse.
ride() { vm_ride_record "$1" "$2" "$3" "$4" 1 1 1 1 1 1 1 "$5" "$6"; }
M10=840000000020 M20=850000000020 M30=850000000070

cd "$VM_WORK" || exit 1
for f in Bike Starts Finishes Routes Weather User1 User2; do
  printf 'Item\r\nAdd New Option\r\n' > "$f.VM"
done
{ ride 33938 $M10 0 40 170 60; ride 33939 $M20 1 10 168 66; ride 33940 $M30 2 0 0 72; } > Velomar.dat

# Rows that hold block symbols: a chart fills the screen with them.
symbol_rows() { vm_screen | grep -c '[▀▄▌▐▖▗▘▝▙▚▛▜▞▟█]'; }
chart_shown() { ! vm_screen_has "Graphic Reports" && [ "$(symbol_rows)" -ge 12 ]; }
wait_chart() { vm_wait_until chart_shown "$1"; }

vm_start_menu
vm_keys g
vm_wait_for "Mileage"

# hot letter, charts it holds, name
for chart in "m 2 Mileage" "h 2 Hours" "s 2 Speed" "w 1 Weight" "p 1 Pulse"; do
  set -- $chart
  vm_keys "$1"
  vm_wait_for "Report on ALL RIDES?"
  vm_type y
  wait_chart "the first $3 chart"
  if [ "$2" = 2 ]; then
    vm_settled
    before=$(vm_screen)
    vm_keys Space
    # The second chart replaces the first: the picture changes, no menu yet.
    vm_wait_until '[ "$(vm_screen)" != "$before" ]' "the second $3 chart"
    wait_chart "the second $3 chart"
  fi
  vm_keys Space
  # The menu comes back with the Graphic Reports pull-down open again.
  vm_wait_for "Graphic Reports"
  vm_wait_for "Pulse"
  vm_expect_not "Report on ALL RIDES?"
done

# A mouse click goes past a chart too.
vm_keys w
vm_wait_for "Report on ALL RIDES?"
vm_type y
wait_chart "the Weight chart"
vm_click_left 40 12
vm_wait_for "Graphic Reports"

# A window made too small during a chart, and large again: the chart comes back.
vm_keys p
vm_wait_for "Report on ALL RIDES?"
vm_type y
wait_chart "the Pulse chart"
vm_settled
shown=$(vm_screen)
vm_resize 70 20
vm_wait_for "at least 80 columns"
vm_resize 80 25
vm_wait_gone "at least 80 columns"
vm_wait_until '[ "$(vm_screen)" = "$shown" ]' "the same Pulse chart after the resize"
vm_keys Space
vm_wait_for "Graphic Reports"

vm_exit_via_menu "Pulse"
vm_tmux kill-server

# No colours, no charts: the adapter notice, and the menu again after a key.
vm_start_menu "$VM_MONO_TERM"
vm_keys g
vm_wait_for "Mileage"
vm_keys m
vm_wait_for " You do not have an EGA or VGA equipped system "
vm_expect_not "Report on ALL RIDES?"
vm_keys Space
vm_wait_for "Graphic Reports"
vm_wait_gone "You do not have an EGA"
vm_pass
