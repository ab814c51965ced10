#!/bin/sh
# Runs one compile (the rest of the line, ccache included). With MARVENTO_WERROR=1 in the
# environment a warning fails it, as -Werror would; kept out of the compile line so that the
# test build and a user's build share their objects and their cache entries.
if [ "${MARVENTO_WERROR:-0}" != 1 ]; then
    exec "$@"
fi
log=$(mktemp) || exit 1
"$@" 2>"$log"
status=$?
cat "$log" >&2
if [ "$status" -eq 0 ] && grep -q 'warning:' "$log"; then
    echo "error: warnings are errors in this build (MARVENTO_WERROR=1)" >&2
    status=1
    # No object is left behind to pass for up to date on the next run.
    previous=
    for argument in "$@"; do
        if [ "$previous" = "-o" ]; then
            rm -f -- "$argument"
        fi
        previous=$argument
    done
fi
rm -f "$log"
exit "$status"
