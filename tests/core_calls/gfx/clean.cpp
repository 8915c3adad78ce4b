// Calls nothing past the machine: member functions of the same names, and names that only
// begin like them, are not calls of them.
void Draw(Line& line, Line* other) {
  int a[2] = {0, 1};
  line.write("x");
  other->write("y");
  Writer(a[0]);
  TimePage(a[1]);
}
