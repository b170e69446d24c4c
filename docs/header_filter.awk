# Doxygen input filter for the public headers: the plain comment block that
# opens a header (what the header is for) becomes the file's documentation.
# Indented lines after an empty comment line are an example and stay code;
# indented lines after text continue a list item. Every line keeps its
# number, so that Doxygen's messages point into the real header.
BEGIN { opening = 1; n = 0; code = 0 }
opening && /^\/\/($|[^\/])/ {
  text = substr($0, 3)
  code = text ~ /^   / && (code || previous == "")
  lines[++n] = "///" (code ? "    " : "") text
  previous = text
  next
}
opening {
  if (n > 0) lines[n] = lines[n] " @file"
  for (i = 1; i <= n; i++) print lines[i]
  opening = 0
}
{ print }
END { if (opening) for (i = 1; i <= n; i++) print lines[i] }
