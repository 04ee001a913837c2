// frame and dialogs
