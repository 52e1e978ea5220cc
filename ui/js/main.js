// Entry point of the page.
import { start } from './startup.js';

start();
