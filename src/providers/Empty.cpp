// Keeps the providers library non-empty while its folders fill up.
