#pragma once
// What becomes of a capture that was never saved when its document closes.
// Asked, the user decides (and "No" deletes it). A program that ends without
// asking anybody (a termination signal, a timed quit) keeps such captures
// whole, with their lock dropped, so that the next start offers them for
// recovery: nothing is deleted that nobody chose to delete.
void KeepUnsavedCapturesAtClose(bool keep);
bool UnsavedCapturesKeptAtClose();
