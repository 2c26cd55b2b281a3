#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the standalone program on the current X display, waits for its window, takes a screenshot
# and checks that the window shows the art panel (its size, and the panel's own colours at places
# no control covers). Then it chooses a patch from the patch list and initialises it from the
# commands menu with real input (xdotool), checking that the shown name changes each time, and
# asks the program to quit with a menu open, checking that it exits cleanly.
#
#   tests/standalone-window.sh <standalone program> <assets folder> [screenshot.png]
#
# Exits 77 (skipped) without a display.
set -uo pipefail

program=$1
assets=$2
shot=${3:-}

if [ -z "${DISPLAY:-}" ]; then
    echo "no X display: skipped"
    exit 77
fi

work=$(mktemp -d)
pid=""
cleanup()
{
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# JUCE reports each X property it asks of a missing window manager; the rest is worth reading.
show_log()
{
    grep -v "BadAtom" "$work/log"
}

fail()
{
    echo "FAILED: $*"
    echo "--- program output ---"
    show_log
    exit 1
}

# A private home, so no saved window position or audio settings take part.
start_program()
{
    HOME="$work/home" "$program" >>"$work/log" 2>&1 &
    pid=$!

    window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name '^Ovra$' 2>/dev/null | head -n 1)
    [ -n "$window" ] || fail "no window titled Ovra within 30 s"
}

# JUCE quits the application on an interrupt, through its normal shutdown.
quit_program()
{
    kill -INT "$pid"
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "still running 10 s after the interrupt"
    wait "$pid"
    local status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "exit status $status"
}

start_program

# Let the first paint and the display's first poll land.
sleep 2
timeout 20 import -window "$window" "$work/window.png" || fail "screenshot failed"
[ -n "$shot" ] && cp "$work/window.png" "$shot"

read -r width height < <(/usr/bin/convert "$work/window.png" -format '%w %h\n' info:)
echo "window: ${width}x${height}"

# The window frame adds a border on each side and a title bar at the top; the panel fills the rest.
border=$(( (width - 1000) / 2 ))
top=$(( height - 400 - border ))
{ [ "$border" -ge 0 ] && [ "$border" -le 20 ] && [ "$top" -ge "$border" ] && [ "$top" -le 60 ]; } \
    || fail "window ${width}x${height} does not hold a 1000x400 panel"

# What the panel shows where no control lies: the background art over the panel colour, or the
# panel colour alone when the art is absent.
if [ -f "$assets/background.png" ]; then
    /usr/bin/convert -background '#2b2523' "$assets/background.png" -flatten "$work/expected.png"
    echo "reference: background art"
else
    /usr/bin/convert -size 1000x400 xc:'#2b2523' "$work/expected.png"
    echo "reference: panel colour (no background art)"
fi

pixel()
{
    /usr/bin/convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}

mismatches=0
for point in "620 120" "990 20" "5 395" "480 380" "650 300" "500 390" "300 360" "60 10"; do
    read -r x y <<<"$point"
    read -r r g b < <(pixel "$work/window.png" $(( x + border )) $(( y + top )))
    read -r er eg eb < <(pixel "$work/expected.png" "$x" "$y")
    if [ $(( (r - er) * (r - er) + (g - eg) * (g - eg) + (b - eb) * (b - eb) )) -gt 48 ]; then
        echo "panel ($x, $y): shows $r,$g,$b, expected $er,$eg,$eb"
        mismatches=$(( mismatches + 1 ))
    fi
done
[ "$mismatches" -eq 0 ] || fail "$mismatches places do not show the panel"

# Not a flat fill: the read-out and the patch display draw text on it.
colours=$(/usr/bin/convert "$work/window.png" -crop "1000x400+${border}+${top}" -unique-colors -format '%w' info:)
echo "colours on the panel: $colours"
[ "$colours" -ge 8 ] || fail "the panel is blank"

# Playing the patch display with real input: the patch list, then the commands menu, each opened
# by a click and answered from the keyboard with the pointer moved off the menu.
click_panel()
{
    xdotool mousemove --window "$window" $(( $1 + border )) $(( $2 + top ))
    sleep 0.3
    xdotool click 1
    sleep 0.8
    xdotool mousemove 0 0
    sleep 0.3
}

keys()
{
    xdotool key "$@"
    sleep 0.8
}

shown_name()
{
    timeout 20 import -window "$window" "$work/now.png" || fail "screenshot failed"
    /usr/bin/convert "$work/now.png" -crop "214x22+$(( 37 + border ))+$(( 364 + top ))" +repage "$work/$1.png"
}

differs()
{
    [ "$(/usr/bin/compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)" != "0" ]
}

name_area="144 375"      # the patch name: opens the patch list
commands_area="53 352"   # the "Patch Commands" label

shown_name first
click_panel $name_area
keys Down Down Return    # the second patch
shown_name second
differs first second || fail "choosing from the patch list left the shown patch name as it was"

click_panel $commands_area
keys Up Return           # the last command: initialise the patch
shown_name third
differs second third || fail "initialising from the commands menu left the shown patch name as it was"
echo "patch list and commands menu answered"

# The rename dialog comes up and is cancelled; then the program quits with the patch list open.
click_panel $commands_area
keys Up Up Return
keys Escape
click_panel $name_area
quit_program

# Once more, quitting with the rename dialog open.
start_program
sleep 2
click_panel $commands_area
keys Up Up Return
quit_program

show_log
echo "quit cleanly, also with a menu and with a dialog open"
