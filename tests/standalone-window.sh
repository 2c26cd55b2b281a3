#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the standalone program on the current X display, waits for its window, takes a screenshot
# and checks that the window shows the art panel (its size, and the panel's own colours at places
# no control covers). Then it plays the program with real input (xdotool): it chooses a patch from
# the patch list and initialises it from the commands menu; renames the patch, saves it to a file
# and loads the file back by typing alone, with no click into the dialogs; cancels the save
# choosers with Escape and answers the question before a file is replaced, checking that nothing of
# the question stays painted; clicks a switch where its art lies inside a knob's box; checks that
# a closed menu leaves nothing painted and that tooltips show after a factory bank is chosen with
# the mouse. Last it asks the program to quit with a menu and with a dialog open, checking that it
# exits cleanly.
#
#   tests/standalone-window.sh [--window-manager] <standalone program> <assets folder> [screenshot.png]
#
# With --window-manager the whole run happens under openbox, started on the display for it.
# Exits 77 (skipped) without a display, or without openbox when one is asked for.
set -uo pipefail

with_wm=0
if [ "${1:-}" = "--window-manager" ]; then
    with_wm=1
    shift
fi

program=$1
assets=$2
shot=${3:-}

if [ -z "${DISPLAY:-}" ]; then
    echo "no X display: skipped"
    exit 77
fi

work=$(mktemp -d)
pid=""
wm_pid=""
cleanup()
{
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
    fi
    if [ -n "$wm_pid" ]; then
        kill "$wm_pid" 2>/dev/null
        wait "$wm_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

if [ "$with_wm" -eq 1 ]; then
    if ! command -v openbox >/dev/null; then
        echo "no openbox: skipped"
        exit 77
    fi
    openbox >"$work/wm.log" 2>&1 &
    wm_pid=$!
    sleep 1
    kill -0 "$wm_pid" 2>/dev/null || { cat "$work/wm.log"; echo "openbox did not start"; exit 1; }
    echo "window manager: openbox"
fi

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

# A piece of the panel as the screen shows it now: name, x, y, width, height in panel pixels.
grab()
{
    timeout 20 import -window "$window" "$work/now.png" || fail "screenshot failed"
    /usr/bin/convert "$work/now.png" -crop "${4}x${5}+$(( $2 + border ))+$(( $3 + top ))" +repage "$work/$1.png"
}

shown_name()
{
    grab "$1" 37 364 214 22
}

# True when no window of the program shows this title.
closed()
{
    [ -z "$(xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null)" ]
}

# True once no window of the program shows this title, within 5 s.
closes()
{
    for _ in $(seq 1 50); do
        closed "$1" && return 0
        sleep 0.1
    done
    return 1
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

# Typing alone, with no click into the dialogs: the patch is renamed, saved under a typed file
# name, initialised, and loaded back from the file list with the arrow keys.
documents="$work/home/Documents/Ovra"

grab panel_before_rename 0 0 1000 400
click_panel $commands_area
keys Up Up Return            # rename: the old name is selected, so typing replaces it
xdotool type --delay 60 "Typed Name"
keys Return
closed "Rename patch" || fail "the rename dialog stays open after Return"
shown_name renamed
differs third renamed || fail "typing into the rename dialog left the patch name as it was"

# Nothing of the closed dialog stays on the panel: all but the patch display is as it was.
grab panel_after_rename 0 0 1000 400
for image in panel_before_rename panel_after_rename; do
    /usr/bin/convert "$work/$image.png" -fill black -draw "rectangle 13,340 275,390" "$work/$image.png"
done
differs panel_before_rename panel_after_rename && fail "a piece of the closed rename dialog stays painted on the panel"

click_panel $commands_area
keys Up Up Up Up Return      # save patch: the file name is selected
xdotool type --delay 60 "typed"
keys Return
closed "Save patch" || fail "the save chooser stays open after Return"
[ -f "$documents/typed.xmlpreset" ] || fail "typing a file name into the save chooser saved no typed.xmlpreset"
grep -q 'name="Typed Name"' "$documents/typed.xmlpreset" || fail "the saved patch is not the renamed one"

click_panel $commands_area
keys Up Return               # initialise
click_panel $commands_area
keys Up Up Up Up Up Return   # load: the arrow keys move through the file list
keys Down                    # the list is read in the background: the file shows first
keys Return
closed "Load patch or bank" || fail "the load chooser stays open after Down and Return"
shown_name loaded
differs renamed loaded && fail "choosing the saved file with the arrow keys did not load it"
echo "renamed, saved and loaded by typing"

# Escape cancels either save chooser, though the focus is in its file name: nothing is written
# (and so nothing renamed), also when a Return follows.
files_now()
{
    ls -A "$documents" | sort
}
files_before=$(files_now)
click_panel $commands_area
keys Up Up Up Up Return      # save patch
keys Escape
closes "Save patch" || fail "Escape leaves the save-patch chooser open"
keys Return
click_panel $commands_area
keys Up Up Up Return         # save bank
keys Escape
closes "Save bank" || fail "Escape leaves the save-bank chooser open"
keys Return
[ "$(files_now)" = "$files_before" ] || fail "a save chooser cancelled with Escape wrote: $(files_now)"
echo "Escape cancels the save choosers"

# A typed name that the extension turns into an existing file's is asked about before the file is
# replaced. The question closes with Escape (the file kept) and with Return (the file replaced),
# and each time the panel is whole again at once, with the pointer away from the window.
saved_at=$(stat -c %y "$documents/typed.xmlpreset")
answer_question()
{
    grab panel_before_question 0 0 1000 400
    click_panel $commands_area
    keys Up Up Up Up Return  # save patch
    xdotool type --delay 60 "typed"
    keys Return
    [ -n "$(xdotool search --onlyvisible --pid "$pid" --name '^File already exists$' 2>/dev/null)" ] \
        || fail "no question before typed.xmlpreset is replaced"
    keys "$1"
    closes "File already exists" || fail "the question stays open after $1"
    sleep 0.5
    grab panel_after_question 0 0 1000 400
    differs panel_before_question panel_after_question && fail "a piece of the question answered with $1 stays painted on the panel"
}
answer_question Escape
[ "$(stat -c %y "$documents/typed.xmlpreset")" = "$saved_at" ] || fail "the question answered with Escape replaced the file"
answer_question Return
[ "$(stat -c %y "$documents/typed.xmlpreset")" != "$saved_at" ] || fail "the question answered with Return kept the old file"
echo "the overwrite question leaves the panel whole"

# The Autobend Direction switch lies partly inside the Autobend Time knob's box: a click on its
# lever there flips it; a click on its other half flips it back.
grab switch_before 224 28 16 34
click_panel 234 45
grab switch_flipped 224 28 16 34
differs switch_before switch_flipped || fail "a click on the switch's lever inside the knob's box did not flip it"
click_panel 229 45
grab switch_back 224 28 16 34
differs switch_before switch_back && fail "a click on the switch's left half did not flip it back"
echo "the switch under the knob's box answers clicks on its art"

# A menu closed by choosing a command leaves nothing of itself on the panel: the submenu is opened
# and closed first, then the rename dialog is chosen. Only the dialog's own area may differ.
grab panel_before 0 0 1000 400
click_panel $commands_area
keys Down Right Left Up Up Return
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Rename patch$' 2>/dev/null | head -n 1)
[ -n "$dialog" ] || fail "no rename dialog"
sleep 0.5
grab panel_during 0 0 1000 400
eval "$(xdotool getwindowgeometry --shell "$dialog")"
read -r wx wy < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/^X=/{x=$2}/^Y=/{y=$2}END{print x, y}')
mask="rectangle $(( X - wx - border )),$(( Y - wy - top )) $(( X - wx - border + WIDTH )),$(( Y - wy - top + HEIGHT ))"
for image in panel_before panel_during; do
    /usr/bin/convert "$work/$image.png" -fill black -draw "$mask" "$work/$image.png"
done
differs panel_before panel_during && fail "a piece of the closed menu stays painted on the panel"
keys Escape
echo "a closed menu leaves nothing painted"

# A factory bank chosen with a mouse click in the submenu; a tooltip then shows on hovering.
click_panel $commands_area
keys Down Right
sleep 0.5
submenu=""
for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$id" = "$window" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if [ -z "$submenu" ] || [ "$X" -gt "$submenu_x" ]; then
        submenu=$id submenu_x=$X submenu_y=$Y submenu_h=$HEIGHT
    fi
done
[ -n "$submenu" ] || fail "no factory-bank submenu"
shown_name bank_before
xdotool mousemove $(( submenu_x + 30 )) $(( submenu_y + submenu_h * 3 / 8 ))   # the second bank
sleep 0.5
xdotool click 1
sleep 1
shown_name bank_after
differs bank_before bank_after || fail "clicking a factory bank in the submenu did not load it"
xdotool mousemove 0 0
sleep 0.3
grab tip_before 40 45 200 40
xdotool mousemove --window "$window" $(( 40 + border )) $(( 45 + top ))
sleep 0.2
xdotool mousemove --window "$window" $(( 41 + border )) $(( 46 + top ))
sleep 1.5
grab tip_after 40 45 200 40
differs tip_before tip_after || fail "no tooltip after a factory bank was chosen with the mouse"
xdotool mousemove 0 0
sleep 0.3
echo "tooltips show after a mouse choice in a submenu"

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
