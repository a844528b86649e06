file(REMOVE_RECURSE
  "liblumivert_core.a"
)
