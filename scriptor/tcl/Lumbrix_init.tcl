# Lumbrix_init.tcl: run by the script console each time its interpreter
# starts. Procedures defined here are available in every script.

# Runs the queued console lines (message-wait handlers) now.
proc lumbrix_yield {} {
    lumbrix_dummy
}
