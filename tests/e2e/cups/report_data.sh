# The rider's files of the print tests, written into $VM_WORK by
# write_report_data: three rides and seven short lists.
#
#   12/01/92  Trek     10.00 miles in 1:00, Home to Lake, weather Hailstorm,
#                      weight 165, pulse 60
#   12/02/92  Bianchi  12.50 miles in 0:45, Office to Park, weather Sunny
#   12/03/92  Trek      7.25 miles in 0:30, Home to Lake, weather Sunny

# One 31-byte record: links zero, day number, Real6 miles, hours, minutes,
# the seven item numbers, weight, pulse, report mark.
ride() { # DAY_HEX_LE MILES_HEX HOURS MINUTES BIKE START FINISH ROUTE WEATHER USER1 USER2 WEIGHT_LE PULSE
  printf '\x00\x00\x00\x00'"$1$2"
  local b
  for b in "${@:3:9}"; do printf "\\x$(printf %02x "$b")"; done
  printf "${12}"
  printf "\\x$(printf %02x "${13}")"'\x00\x00\x00\x00\x00'
}

list() { # FILE ITEM...
  local f=$1
  shift
  { printf '%s\r\n' "$@"; printf 'Add New Option\r\n'; } >"$VM_WORK/$f"
}

write_report_data() {
  {
    ride '\x91\x84\x00\x00' '\x84\x00\x00\x00\x00\x20' 1 0 1 1 1 1 2 1 1 '\xa5\x00' 60
    ride '\x92\x84\x00\x00' '\x84\x00\x00\x00\x00\x48' 0 45 2 2 2 2 1 2 2 '\x00\x00' 0
    ride '\x93\x84\x00\x00' '\x83\x00\x00\x00\x00\x68' 0 30 1 1 1 1 1 1 1 '\x00\x00' 0
  } >"$VM_WORK/Velomar.dat"
  [ "$(stat -c %s "$VM_WORK/Velomar.dat")" = 93 ] || vm_fail "the ride file is not three records"
  list Bike.VM Trek Bianchi
  list Starts.VM Home Office
  list Finishes.VM Lake Park
  list Routes.VM "River Road" "Hill Loop"
  list Weather.VM Sunny Hailstorm
  list User1.VM Solo Club
  list User2.VM Flat Windy
}
