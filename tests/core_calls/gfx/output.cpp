// Writes to standard output itself: the guard names this file. Comments may say fputs(x).
void Say(const char* text, int fd, unsigned n) { write(fd, text, n); }
