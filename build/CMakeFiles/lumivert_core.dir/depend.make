# Empty dependencies file for lumivert_core.
# This may be replaced when dependencies are built.
