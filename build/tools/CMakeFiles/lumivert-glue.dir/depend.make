# Empty dependencies file for lumivert-glue.
# This may be replaced when dependencies are built.
